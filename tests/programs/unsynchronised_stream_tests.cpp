// A test executable whose tests write through the C++ standard streams after
// std::ios::sync_with_stdio(false), which gives the streams buffers of their own.

#include <hwsuite/hwsuite.h>

#include <cstdlib>
#include <iostream>

namespace {

void unsynchronise() { std::ios::sync_with_stdio(false); }

}  // namespace

HW_TEST(a_writes_through_every_stream) {
  unsynchronise();
  std::cout << "to cout, ";
  std::clog << "to clog, ";
  std::cerr << "to cerr, ";
  std::cout << "to cout again\n";
  std::wcout << L"to wcout\n";
}

HW_TEST(b_writes_without_a_line_feed_then_fails) {
  unsynchronise();
  std::cout << "no line feed";
  std::clog << " nor here";
  HW_FAIL("failed after writing");
}

HW_TEST(c_writes_nothing) { unsynchronise(); }

HW_TEST(d_writes_a_partial_line_then_aborts) {
  unsynchronise();
  std::cout << "partial";
  std::abort();
}
