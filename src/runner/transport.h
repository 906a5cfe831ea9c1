#pragma once
// The executor's processes and connections: the file in memory that captures a test's
// output, the worker processes and the records they send, and the watch that tells a worker
// from a process that a test forked from it.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/system.h"
#include "runner/execution.h"
#include "runner/worker_record.h"

namespace hwsuite {

// How much output a capture file holds before it is emptied for the next test.
inline constexpr std::uint64_t k_rewind_bytes = std::uint64_t{1} << 20;

// A file in memory that takes a test's standard output and standard error.
class CaptureFile {
 public:
  CaptureFile();
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }

  // Makes the next test captured: descriptors 1 and 2 pointed at the file, each unless the
  // look after the last test found it there still, and the next test's output starting where
  // the last test's ended. What a test wrote stays in the file after it: emptying the file
  // after each test that wrote costs a truncation, and faulting in afresh the pages it frees.
  // The file is emptied once it holds k_rewind_bytes.
  void capture_next_test();
  // Keeps where the test's output starts at `place`, memory that another process sharing
  // the file (a worker and its harness) reads and writes too; before the first test.
  void share_start(volatile std::uint64_t* place) { start_ = place; }
  // After a test: the size of what it wrote, and whether descriptors 1 and 2 still point at
  // the file (a test may have moved or closed them), for capture_next_test.
  std::uint64_t look_after_test();
  // What the test wrote, at most k_kept_output_bytes of it.
  std::string contents();
  // The same, `full_size` bytes by the last look.
  std::string contents_of(std::uint64_t full_size);
  // Adds `bytes` at the end, as if the test had written them.
  void append(std::string_view bytes);
  // The size of what the test wrote, noting whether there is something to clear.
  std::uint64_t size();
  // Appends to `bytes` what the test wrote, `size` bytes by the last look, cut as contents()
  // cuts it.
  void append_contents(ByteBuffer& bytes, std::uint64_t size);

 private:
  bool is_this_file(int descriptor, struct stat& status) const;

  // Where the running test's output starts in the file, and the file's size at the last look.
  std::uint64_t start() const { return *start_; }
  void note_end(std::uint64_t end);

  int descriptor_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  volatile std::uint64_t own_start_ = 0;
  volatile std::uint64_t* start_ = &own_start_;
  std::uint64_t end_ = 0;
  bool holds_output_ = false;
  bool output_in_place_ = false;
  bool error_in_place_ = false;
};

// For a run in process: while it lives, descriptors 1 and 2 point at a capture file, so that
// whatever a test writes, or a thread it left running, lands there and never in the report;
// the harness writes its report and its messages to copies of the descriptors 1 and 2 were
// (close-on-exec), and gets them back when it ends.
class InProcessCapture {
 public:
  // Where descriptor 1 points once the capture ends: back at standard output, or at standard
  // error, so that a thread a test left running cannot write after the report (the harness
  // keeps writing to its copy of standard output).
  enum class Afterwards : unsigned char { output_restored, output_to_standard_error };

  explicit InProcessCapture(Afterwards afterwards = Afterwards::output_restored);
  ~InProcessCapture();
  InProcessCapture(const InProcessCapture&) = delete;
  InProcessCapture& operator=(const InProcessCapture&) = delete;

  // 0 when in place, else the errno that stopped it.
  int error() const { return error_; }

  // Before each test: descriptors 1 and 2 at the capture again (a test may have moved or
  // closed them), and the capture with its own flags and empty.
  void reset();
  // What the test wrote since the reset, at most k_kept_output_bytes of it.
  std::string contents() { return capture_.contents_of(capture_.look_after_test()); }
  // Leaves what the test wrote unread, to be emptied by the next reset.
  void skip_contents() { static_cast<void>(capture_.look_after_test()); }

 private:
  CaptureFile capture_;
  HarnessDescriptors previous_{};
  HarnessDescriptors copies_{-1, -1};
  Afterwards afterwards_;
  int error_ = 0;
};

// Made by the loop that runs tests in a process: afterwards, tells whether the calling
// process is that one, or one that a test forked from it and let return into the loop. Each
// loop has its own watch, so that a test may run tests of its own in worker processes.
class ForkWatch {
 public:
  ForkWatch();
  bool in_a_forked_process() const;

 private:
  std::uint64_t generation_;
};

// Keeps the memory this process has used for the tests to come: without it, glibc gives back
// the top of the heap (and maps large blocks afresh) around each test that allocates a large
// block, a few hundred page faults for every megabyte at every test.
void keep_the_heap();

// Runs the test at an index in the worker, its output already pointed at the capture.
using RunTest = std::function<Execution(std::size_t index)>;

// One worker process, from the harness's side.
class WorkerProcess {
 public:
  // Starts a worker that runs `run_test` for each index it is handed, capturing each test's
  // output when `capture` is set; nothing when the system refuses a pipe, a file or a
  // process. The output of a test that passed is sent only with `passed_output` (the report
  // shows it); a failed test's always is. The new worker closes `others`, the descriptors the
  // harness holds for its other workers, so that each worker's command pipe ends when the
  // harness closes it.
  static std::unique_ptr<WorkerProcess> start(bool capture, bool passed_output,
                                              const RunTest& run_test, std::span<const int> others);
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  // The descriptors that another worker must close.
  void append_descriptors(std::vector<int>& descriptors) const;
  // The descriptor to watch for records; -1 once the worker broke its end.
  int results() const { return results_; }
  // A descriptor that becomes readable when the worker process ends, even while a process a
  // test started holds its connection open; -1 when the system has none.
  int ended() const { return ended_; }

  // Hands `tests` to the worker; false when it is gone.
  bool send(std::span<const std::size_t> tests);
  // Reads what the worker sent into records(); false at the end of its connection.
  bool receive();
  // Reads whatever the worker sent before it ended, without waiting for more.
  void drain();
  // The worker closed its end of the connection while it lives on (a test closed its
  // descriptors): stop reading, and wait for it to end.
  void disconnect();
  bool disconnected() const { return disconnected_; }
  // Whether the worker ended because it could not send a record: a test closed or replaced
  // its end of the connection.
  bool lost_its_connection() const { return connection_lost_ != nullptr && *connection_lost_ != 0; }
  WorkerRecordReader& records() { return reader_; }

  // What the test running when the worker ended had written so far.
  std::string captured_output();

  // Ends the worker: asks it to end (its command pipe closed) or kills it, and waits for it;
  // then kills whatever is left in its process group, which is what its tests started.
  // Returns its wait status.
  int end(bool kill);

 private:
  WorkerProcess() = default;

  pid_t pid_ = -1;
  int commands_ = -1;  // write end
  int results_ = -1;   // read end
  int ended_ = -1;     // the process's descriptor
  bool disconnected_ = false;
  // Memory shared with the worker: set by the worker when it could not send a record; where
  // the running test's output starts in the capture file.
  struct Shared {
    std::uint32_t connection_lost;
    std::uint64_t capture_start;
  };
  Shared* shared_ = nullptr;
  volatile std::uint32_t* connection_lost_ = nullptr;
  std::unique_ptr<CaptureFile> capture_;
  WorkerRecordReader reader_;
  std::vector<std::uint32_t> sending_;  // the last command sent, its buffer kept
};

// The exit status of a worker that could not send a record: a test closed the connection.
// A test may end its process with the same status: what tells the two apart is the mark the
// worker leaves in memory it shares with the harness (WorkerProcess::lost_its_connection).
inline constexpr int k_connection_closed_status = 121;

// The failure message for a worker that ended with wait status `status` during a test, after
// losing its connection to the harness when `connection_lost`.
std::string worker_ended_message(int status, bool connection_lost);

// How a worker that ended with wait status `status` after its tests ended: "ended with exit
// status 23", "was killed by signal 6 (Aborted)"; nothing when it ended clean.
std::optional<std::string> worker_exit_failure(int status);

// The outcome of a test whose worker ended with wait status `status` during it: crashed (a
// signal) or exited, with the message above as its reason.
TestOutcome worker_ended_outcome(int status, bool connection_lost);

}  // namespace hwsuite
