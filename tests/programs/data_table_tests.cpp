// Tables whose cases a function makes when the table is selected, and a product of two tables.
// TABLE_LOG names a file where each function notes that it ran; TABLE_FAILS makes one fail.

#include <hwsuite/hwsuite.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void note_call(const char* function) {
  if (const char* log = std::getenv("TABLE_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", function);
      std::fclose(file);
    }
  }
}

bool fails(const char* how) {
  const char* chosen = std::getenv("TABLE_FAILS");
  return chosen != nullptr && std::strcmp(chosen, how) == 0;
}

struct Port {
  std::string name;
  int value;
};

// Cases computed at run time, named by their `name` member.
std::vector<Port> ports() {
  note_call("ports");
  if (fails("throw")) {
    throw std::runtime_error("ports.txt: no such file");
  }
  HW_ASSERT(!fails("check"), "ports.txt is empty");
  std::vector<Port> made;
  for (int value : {80, 443, 8080}) {
    made.push_back(Port{"port_" + std::to_string(value), value});
  }
  return made;
}

// Nameless cases, known by their index, in a range without random access.
std::list<int> sizes() {
  note_call("sizes");
  return {1, 2, 4};
}

struct Codec {
  const char* name;
  int block;
};
constexpr Codec k_codecs[] = {{"plain", 1}, {"packed", 2}};

}  // namespace

HW_SUITE(tables);

HW_TEST_EACH(listens, ports, port) {
  HW_ASSERT(port.value != 8080, "port ", port.value, " is taken");
}

HW_TEST_EACH(fills, sizes, size) { HW_ASSERT(size > 0); }

// Every codec with every size.
HW_TEST_EACH_PAIR(encodes, k_codecs, codec, sizes, size) {
  HW_ASSERT_EQ(size % codec.block, 0, codec.name, " cannot hold ", size);
}

HW_TEST(plain) {}
