/*
 * Turns received text back into bytes and passes them to a CCaptureFile, which is made when the
 * first bytes arrive with the option on. Writing happens on that object's thread, so Capture asks
 * for a failure on each call once the file object exists, and emits the signal from the caller's
 * thread.
 */
#include "log/CReceiveCapture.h"

#include "config/CAppConfig.h"
#include "log/CCaptureFile.h"

#include <QByteArray>
#include <QDir>

namespace
{
QString CaptureFailureText(CCaptureFile::Failure failure, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (failure) {
    case CCaptureFile::Failure::CannotCreate:
        return CReceiveCapture::tr("无法创建日志文件 %1，已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::CannotWrite:
        return CReceiveCapture::tr("写入日志文件 %1 失败（磁盘已满或设备出错），已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::DiskTooSlow:
        return CReceiveCapture::tr("日志文件 %1 的写入跟不上接收速度，已停止记录接收数据").arg(file);
    case CCaptureFile::Failure::None:
        break;
    }
    return {};
}
}  // namespace

CReceiveCapture::CReceiveCapture(const CAppConfig& config, QString logFilePath)
    : Config(config)
    , LogFilePath(std::move(logFilePath))
{}

CReceiveCapture::~CReceiveCapture() = default;

void CReceiveCapture::Capture(const QString& text)
{
    if (!text.isEmpty() && Config.GetLogReceived()) {
        // The object is kept when the option goes off, so switching it on again continues the same
        // file.
        if (!File)
            File = std::make_unique<CCaptureFile>(LogFilePath);
        // The pane shows byte b as U+00b: Latin-1 gives the bytes back.
        const QByteArray bytes = text.toLatin1();
        File->Append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        File->Flush();
    }
    // Failures are checked even with no text or the option off, because a write may fail after the
    // call that handed over its bytes.
    if (!File)
        return;
    const CCaptureFile::Failure failure = File->TakeFailure();
    if (failure != CCaptureFile::Failure::None)
        emit failed(CaptureFailureText(failure, File->GetPath()));
}
