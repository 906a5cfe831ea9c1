// The physical limit of one report: a process that writes the report's bytes with a single
// write(2) and exits. The bytes come from REPORT_HEADER, which defines k_report.
#include <unistd.h>

#include REPORT_HEADER

int main(void) { return write(STDOUT_FILENO, k_report, sizeof k_report - 1) < 0; }
