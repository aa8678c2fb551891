// Single-precision kernels for column-major matrices with a leading
// dimension: element (i, j) of a matrix with leading dimension LD is word
// i + (j - 1) x LD (1-based). Matrix-vector accumulations, option-driven
// matrix products built on them, and the symmetric triple product.
//
// What holds:
//  - the four vector kernels sum over the columns in blocks (column 1 alone
//    when M is odd, then two columns when M mod 4 is 2 or 3, then blocks of
//    four), each block updating every Y(i) once in column order; a block
//    whose X values are all exactly zero is passed over, so that infinite or
//    undefined matrix entries in its columns never reach Y;
//  - dimensions of 0 or less change nothing;
//  - an array shorter than its dimensions, or a leading dimension below the
//    rows used, is a broken rule of the caller: the system-error stop naming
//    the routine.
#pragma once

#include <span>

namespace brx {

// Y(i) += sum over j = 1..M of A(i, j) X(j), i = 1..N.
void MVPADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) -= sum over j = 1..M of A(i, j) X(j).
void MVPSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) += sum over j = 1..M of A(j, i) X(j), i = 1..N (A is M x N).
void MTVADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);
// Y(i) -= sum over j = 1..M of A(j, i) X(j).
void MTVSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a);

// Options of MMPOPT and MTMOPT, for every column j of P: 1 clear and add,
// 2 add, -1 clear and subtract, -2 subtract; 10, 20, -10, -20 the same on
// rows j to the end only (lower triangle of a symmetric product); any other
// value does nothing.
//
// P (NRA x NCP) op A (NRA x NCA) B (NCA x NCP).
void MMPOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt);
// P (NCA x NCP) op transpose(A) (NCA x NRA) B (NRA x NCP).
void MTMOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt);
// P (N x N) := transpose(A) B A for A (M x N) and B (M x M); W is a work
// vector of M words. Only IOPT 1 does anything.
void MTBMPR(std::span<const float> a, int lda, int m, int n, std::span<const float> b, int ldb, std::span<float> w,
            std::span<float> p, int ldp, int iopt);

}  // namespace brx
