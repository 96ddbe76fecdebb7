/*
 * Checks the device's replaceable info and its sign-in, whose answer the test chooses beforehand.
 * Authenticate gives that answer to its handler at once or, while sign-ins are held, when
 * AnswerAuthentication is called.
 */
#include "platform/headless/headless_device.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::HeadlessDevice;

TEST(HeadlessDevice, StartsAsTheHeadlessDeviceAndTakesOtherInfo) {
    HeadlessDevice device;
    EXPECT_EQ(device.Info().UniqueId, "headless-device");
    EXPECT_EQ(device.Info().Model, "Headless");
    EXPECT_EQ(device.Info().OperatingSystem, "Linux");
    device.SetInfo({"phone-42", "Pixel 7", "Android 14"});
    EXPECT_EQ(device.Info().UniqueId, "phone-42");
    EXPECT_EQ(device.Info().Model, "Pixel 7");
    EXPECT_EQ(device.Info().OperatingSystem, "Android 14");
}

TEST(HeadlessDevice, SignInAnswersWithTheResultSet) {
    HeadlessDevice device;
    std::vector<bool> answers;
    const auto record = host::Handler<void(bool)>::Unowned([&](bool ok) { answers.push_back(ok); });

    device.Authenticate(record);
    // The handler has already run when Authenticate returns, and without a chosen result the
    // answer is false.
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(device.IsAuthenticated());
    EXPECT_EQ(device.GameServicesUserId(), "");

    device.SetAuthenticationResult(true, "player-7");
    device.Authenticate(record);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_TRUE(device.IsAuthenticated());
    EXPECT_EQ(device.GameServicesUserId(), "player-7");
    EXPECT_EQ(device.AuthenticationRequests(), 2);
}

TEST(HeadlessDevice, AHeldSignInWaitsForTheAnswer) {
    HeadlessDevice device;
    device.SetAuthenticationResult(true);
    device.HoldAuthentication(true);
    int answers = 0;
    // A success adds 1 and a refusal 100, so the sum shows both how often the handler ran and with
    // what.
    device.Authenticate(host::Handler<void(bool)>::Unowned([&](bool ok) { answers += ok ? 1 : 100; }));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(device.WaitingAuthentications(), 1u);
    EXPECT_FALSE(device.IsAuthenticated());

    device.AnswerAuthentication();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(device.WaitingAuthentications(), 0u);
    EXPECT_TRUE(device.IsAuthenticated());
    // No user id was given along with the result, so a default one appears.
    EXPECT_EQ(device.GameServicesUserId(), "headless-player");

    // Nothing is waiting any more, so this answer must not run the handler a second time.
    device.AnswerAuthentication();
    EXPECT_EQ(answers, 1);
}

}  // namespace
