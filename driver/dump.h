// Dumps of the symbol tables at the end of the listing.
#pragma once

namespace pgmc {

void dumpArrayTable();
void dumpBlockTable();
void dumpIdTable(int first, int last);
void dumpStringTable();

} // namespace pgmc
