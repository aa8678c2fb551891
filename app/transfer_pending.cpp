// READ and WRITE of sequential interface files wait for the record routines
// of the result data library; until then they answer that they are not in
// this build.
#include "app/cmdloop.h"

namespace brx::app {

void KIFOPR(int& itype, FixedText& prefix, int& mode, int& istat) {
    not_in_this_build("READ");
    istat = -1;
}
void KIFREA(int itype, std::string_view prefix, int& istat) { istat = -1; }
void RDLOAD(int iunit, std::string_view prefix, std::string_view ext, std::string_view form, int& istat) { istat = -1; }
void KIFOPW(int& itype, FixedText& prefix, int& istat) {
    not_in_this_build("WRITE");
    istat = -1;
}
void KIFWRI(int itype, std::string_view prefix, int& istat) { istat = -1; }

}  // namespace brx::app
