// What the user reads about a port that was refused: a group only where
// joining it helps, else who may open the device and how to get there.
#include "app/OpenFailureText.h"

#include <gtest/gtest.h>

namespace
{

// Denied makes an AccessDenied failure whose arguments decide the advice. A group alone means
// joining it helps, a group with pending set means only a new login is needed, a user without a
// group names who may open the device, and neither leaves the bare refusal.
SerialOpenFailure Denied(std::string group, bool pending, std::string user)
{
    SerialOpenFailure failure;
    failure.Error = SerialOpenError::AccessDenied;
    // The expected texts do not show this code, so a refusal of access is explained in words only.
    failure.SystemCode = 13;
    failure.DeviceGroup = std::move(group);
    failure.GroupJoinPending = pending;
    failure.DeviceUser = std::move(user);
    return failure;
}

TEST(OpenFailureText, AccessAdviceFollowsWhoMayOpenTheDevice)
{
    struct Case
    {
        const char* What;
        SerialOpenFailure Failure;
        QString Expected;
    };
    // The rows without a group differ in the user alone: root and alice get the same sentence with
    // the name put in twice, and an empty user drops the advice altogether.
    const Case cases[] = {
        {"group may", Denied("dialout", false, ""),
         u"无法打开 /dev/ttyUSB0：没有访问该设备的权限。请将当前用户加入 dialout 组，然后重新登录"_qs},
        {"group joined, login older", Denied("dialout", true, ""),
         u"无法打开 /dev/ttyUSB0：没有访问该设备的权限。当前用户已在 dialout 组中，但本次登录尚未生效，请重新登录"_qs},
        {"only root may", Denied("", false, "root"),
         u"无法打开 /dev/ttyUSB0：没有访问该设备的权限，只有用户 root 可以读写它。请添加一条 udev 规则把该设备交给某个组（如 dialout）并加入该组，或以 root 身份运行"_qs},
        {"only its owner may", Denied("", false, "alice"),
         u"无法打开 /dev/ttyUSB0：没有访问该设备的权限，只有用户 alice 可以读写它。请添加一条 udev 规则把该设备交给某个组（如 dialout）并加入该组，或以 alice 身份运行"_qs},
        {"bits not the reason", Denied("", false, ""), u"无法打开 /dev/ttyUSB0：没有访问该设备的权限"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenFailureText(u"/dev/ttyUSB0"_qs, c.Failure), c.Expected) << c.What;
}

// Zero stands for a rate that is not known. With 250000 asked and 115200 in the device the text
// gives both, while 3000000 with a device rate of 0 leaves out the part in brackets.
SerialOpenFailure Refused(SerialOpenError error, std::uint32_t requested = 0, std::uint32_t device = 0)
{
    SerialOpenFailure failure;
    failure.Error = error;
    failure.RequestedBaudRate = requested;
    failure.DeviceBaudRate = device;
    return failure;
}

TEST(OpenFailureText, RefusedSettingIsNamed)
{
    const std::pair<SerialOpenFailure, QString> cases[] = {
        {Refused(SerialOpenError::BaudRateRejected, 3000000), u"无法打开 COM3：串口不接受波特率 3000000"_qs},
        {Refused(SerialOpenError::BaudRateRejected, 250000, 115200),
         u"无法打开 COM3：串口不支持波特率 250000（设备实际设为 115200）"_qs},
        {Refused(SerialOpenError::FlowRejected), u"无法打开 COM3：串口不支持所选的流控"_qs},
        {Refused(SerialOpenError::SettingsRejected), u"无法打开 COM3：串口不接受所选的参数"_qs},
    };
    for (const auto& [failure, expected] : cases)
        EXPECT_EQ(OpenFailureText(u"COM3"_qs, failure), expected);
}

}  // namespace
