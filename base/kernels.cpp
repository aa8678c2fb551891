// The matrix and vector kernels of base/vecmat.h (what holds is stated
// there). TRANSFORM uses the products (MMPOPT for a superelement's
// transformation of the points, MTMOPT for the rotation into the new axes)
// and the data store's SYMTAT the triple product MTBMPR. The products are
// built on the sum the four vector kernels (MVPADD, MVPSUB, MTVADD, MTVSUB)
// share, not on the kernels' entries, which no caller in the program names
// today (they stay with their tests); the subtracting sums serve the
// negative options of the products, which no caller asks for either.
#include "base/vecmat.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/message.h"

namespace brx {

namespace {

// Words of a matrix of rows x cols with leading dimension ld.
long long matrix_words(int rows, int cols, int ld) {
    return cols <= 0 || rows <= 0 ? 0 : static_cast<long long>(cols - 1) * ld + rows;
}

// The column blocks of the vector kernels, first to last: [first, last] 1-based.
template <typename F>
void for_each_block(int m, F&& f) {
    int j = 1;
    if (m % 2 == 1) {
        f(j, j);
        j += 1;
    }
    if (m % 4 == 2 || m % 4 == 3) {
        f(j, j + 1);
        j += 2;
    }
    for (; j + 3 <= m; j += 4) f(j, j + 3);
}

// Y(i) op= sum of A(i, j) X(j) (transposed: A(j, i) X(j)).
void accumulate(const char* routine, bool transposed, bool subtract, int n, std::span<float> y, int m, int lda,
                std::span<const float> x, std::span<const float> a) {
    if (n <= 0 || m <= 0) return;
    const int rows = transposed ? m : n;
    const int cols = transposed ? n : m;
    if (lda < rows) broken_rule(routine, "LEADING DIMENSION " + std::to_string(lda) + " BELOW " + std::to_string(rows) + " ROWS");
    need_words(y, n, routine);
    need_words(x, m, routine);
    need_words(a, matrix_words(rows, cols, lda), routine);
    const auto ld = static_cast<std::size_t>(lda);
    auto elem = [&](int i, int j) {  // A(i, j) of the untransposed view
        return transposed ? a[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(i - 1) * ld]
                          : a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * ld];
    };
    for_each_block(m, [&](int first, int last) {
        bool all_zero = true;
        for (int j = first; j <= last; ++j) all_zero = all_zero && x[static_cast<std::size_t>(j - 1)] == 0.0f;
        if (all_zero) return;
        for (int i = 1; i <= n; ++i) {
            float s = y[static_cast<std::size_t>(i - 1)];
            for (int j = first; j <= last; ++j) {
                const float term = elem(i, j) * x[static_cast<std::size_t>(j - 1)];
                s = subtract ? s - term : s + term;
            }
            y[static_cast<std::size_t>(i - 1)] = s;
        }
    });
}

// Column j (1-based) of a matrix from row r on, as far as the span reaches.
template <typename T>
std::span<T> column(std::span<T> m, int ld, int j, int r = 1) {
    const auto off = static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(r - 1);
    return off < m.size() ? m.subspan(off) : std::span<T>{};
}

// The option-driven products: for every column j of P (rows rows), clear
// and/or accumulate the product column with the matching kernel.
void product(const char* routine, bool transposed, std::span<const float> a, int lda, int nra, int nca,
             std::span<const float> b, int ldb, int ncp, std::span<float> p, int ldp, int iopt) {
    const bool lower = iopt == 10 || iopt == 20 || iopt == -10 || iopt == -20;
    const int base = lower ? iopt / 10 : iopt;
    if (base != 1 && base != 2 && base != -1 && base != -2) return;
    const bool clear = base == 1 || base == -1;
    const bool subtract = base < 0;
    const int prow = transposed ? nca : nra;  // rows of P
    const int inner = transposed ? nra : nca;  // length of a column of B
    if (prow <= 0 || ncp <= 0) return;
    if (ldp < prow) broken_rule(routine, "LEADING DIMENSION OF P BELOW ITS ROWS");
    if (ldb < inner) broken_rule(routine, "LEADING DIMENSION OF B BELOW ITS ROWS");
    if (inner > 0 && nca > 0 && lda < nra) broken_rule(routine, "LEADING DIMENSION OF A BELOW ITS ROWS");
    need_words(p, matrix_words(prow, ncp, ldp), routine);
    need_words(b, matrix_words(inner, ncp, ldb), routine);
    for (int j = 1; j <= ncp; ++j) {
        const int r = lower ? j : 1;
        if (r > prow) continue;
        const int len = prow - r + 1;
        auto pcol = column(p, ldp, j, r).first(static_cast<std::size_t>(len));
        if (clear) std::fill(pcol.begin(), pcol.end(), 0.0f);
        if (inner <= 0) continue;
        auto bcol = column(b, ldb, j).first(static_cast<std::size_t>(inner));
        if (transposed) {
            // Rows r.. of transpose(A) B are the columns r.. of A.
            accumulate(routine, true, subtract, len, pcol, nra, lda, bcol, column(a, lda, r));
        } else {
            // Rows r.. of A B are the rows r.. of A.
            accumulate(routine, false, subtract, len, pcol, nca, lda, bcol, column(a, lda, 1, r));
        }
    }
}

}  // namespace

void MVPADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a) {
    accumulate("MVPADD", false, false, n, y, m, lda, x, a);
}

void MVPSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a) {
    accumulate("MVPSUB", false, true, n, y, m, lda, x, a);
}

void MTVADD(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a) {
    accumulate("MTVADD", true, false, n, y, m, lda, x, a);
}

void MTVSUB(int n, std::span<float> y, int m, int lda, std::span<const float> x, std::span<const float> a) {
    accumulate("MTVSUB", true, true, n, y, m, lda, x, a);
}

void MMPOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt) {
    product("MMPOPT", false, a, lda, nra, nca, b, ldb, ncp, p, ldp, iopt);
}

void MTMOPT(std::span<const float> a, int lda, int nra, int nca, std::span<const float> b, int ldb, int ncp,
            std::span<float> p, int ldp, int iopt) {
    product("MTMOPT", true, a, lda, nra, nca, b, ldb, ncp, p, ldp, iopt);
}

void MTBMPR(std::span<const float> a, int lda, int m, int n, std::span<const float> b, int ldb, std::span<float> w,
            std::span<float> p, int ldp, int iopt) {
    if (iopt != 1 || m <= 0 || n <= 0) return;
    if (lda < m || ldb < m || ldp < n) broken_rule("MTBMPR", "LEADING DIMENSION BELOW THE ROWS USED");
    need_words(a, matrix_words(m, n, lda), "MTBMPR");
    need_words(b, matrix_words(m, m, ldb), "MTBMPR");
    need_words(w, m, "MTBMPR");
    need_words(p, matrix_words(n, n, ldp), "MTBMPR");
    const auto ws = w.first(static_cast<std::size_t>(m));
    for (int i = 1; i <= n; ++i) {
        auto pcol = column(p, ldp, i, i).first(static_cast<std::size_t>(n - i + 1));
        std::fill(pcol.begin(), pcol.end(), 0.0f);
        std::fill(ws.begin(), ws.end(), 0.0f);
        MVPADD(m, ws, m, ldb, column(a, lda, i), b);
        MTVADD(n - i + 1, pcol, m, lda, ws, column(a, lda, i));
        for (int k = i + 1; k <= n; ++k) {
            p[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ldp)] =
                p[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(i - 1) * static_cast<std::size_t>(ldp)];
        }
    }
}

}  // namespace brx
