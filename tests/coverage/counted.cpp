// The code under test of the coverage test: branches and a loop, so that each line has a
// count of its own.

int classify(int value) {
  if (value < 0) {
    return -1;
  }
  if (value == 0) {
    return 0;
  }
  return 1;
}

int sum_to(int last) {
  int total = 0;
  for (int i = 1; i <= last; ++i) {
    total += i;
  }
  return total;
}

int never_called(int value) { return value * 2; }
