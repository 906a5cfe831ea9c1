// Tests that use gMock through <hwsuite/gmock.h>: each way a mock fails, a warning, and a mock
// whose expectations are met.

#include <gmock/gmock.h>
#include <hwsuite/gmock.h>
#include <hwsuite/hwsuite.h>

#include <thread>

namespace {

// Radio exists only as the interface MockRadio overrides; the tests use no real Radio.
class Radio {
 public:
  virtual ~Radio() = default;
  virtual int send(int frame) = 0;
  virtual void reset() = 0;
};

class MockRadio : public Radio {
 public:
  MOCK_METHOD(int, send, (int frame), (override));
  MOCK_METHOD(void, reset, (), (override));
};

using ::testing::Return;

}  // namespace

// send(1) is never called, so gMock reports the unmet expectation when radio is destroyed at the
// end of the test.
HW_TEST(an_unmet_expectation_fails_when_the_mock_is_destroyed) {
  MockRadio radio;
  EXPECT_CALL(radio, send(1));
}

HW_TEST(a_call_too_many_fails) {
  MockRadio radio;
  EXPECT_CALL(radio, send(1)).WillOnce(Return(0));
  radio.send(1);
  radio.send(1);
}

HW_TEST(a_call_with_other_arguments_fails) {
  MockRadio radio;
  EXPECT_CALL(radio, send(1)).WillOnce(Return(5));
  // send(2) matches no expectation and fails; the later send(1) still meets the expectation.
  radio.send(2);
  radio.send(1);
}

HW_TEST(a_failure_on_a_thread_the_test_started_fails_the_test) {
  MockRadio radio;
  EXPECT_CALL(radio, send(1)).WillOnce(Return(0));
  // The mismatched call happens on another thread, joined before the expected call is made.
  std::thread other([&radio] { radio.send(3); });
  other.join();
  radio.send(1);
}

HW_TEST(an_uninteresting_call_is_a_warning) {
  MockRadio radio;
  // reset has no expectation; a plain mock only warns about such an uninteresting call.
  radio.reset();
}

// StrictMock turns any uninteresting call into a failure, so passing shows only the expected call
// was made.
HW_TEST(met_expectations_pass) {
  ::testing::StrictMock<MockRadio> radio;
  EXPECT_CALL(radio, send(3)).WillOnce(Return(7));
  HW_CHECK(radio.send(3) == 7);
}
