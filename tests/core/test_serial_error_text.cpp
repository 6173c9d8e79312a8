/*
 * Checks that the error text is the bare operation for code 0, and otherwise adds the code and its
 * description.
 */
#include "app/SerialErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SerialErrorText, OperationAloneWithoutASystemCode)
{
    EXPECT_EQ(SerialErrorText(QStringLiteral("ReadFile()"), 0), QStringLiteral("ReadFile()"));
}

TEST(SerialErrorText, OperationWithTheSystemsCodeAndWords)
{
    for (const int code : {EIO, EPROTO, ENXIO}) {
        SCOPED_TRACE(code);
        // The wording depends on the system, so it is asked for here rather than written out.
        const QString words = QString::fromLocal8Bit(std::strerror(code));
        EXPECT_EQ(SerialErrorText(QStringLiteral("GetOverlappedResults() in WriteFile()"), code),
                  QStringLiteral("GetOverlappedResults() in WriteFile()（系统错误 %1：%2）").arg(code).arg(words));
    }
}
