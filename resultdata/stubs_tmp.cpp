/*
 * Superelement calls that do nothing and report success; link these or supel.cpp, not both.
 */
#include "resultdata/resfile.h"
namespace brx {
int PSEL73(int) { return 0; }
void CSEL73(int&, int& ierr) { ierr = 0; }
int RSEL73() { return 0; }
}
