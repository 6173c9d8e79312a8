#include "view/CPaneSaver.h"

#include "view/CEditEx.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

bool CPaneSaver::Write(QStringView text, const QString& path, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    // A piece at a time, so that a full pane is not held twice over as
    // UTF-8.
    constexpr qsizetype Piece = qsizetype(1) << 20;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(text.size(), from + Piece);
        // A surrogate pair stays whole.
        if (to < text.size() && text[to - 1].isHighSurrogate())
            --to;
        const QByteArray bytes = text.mid(from, to - from).toUtf8();
        if (file.write(bytes) != bytes.size()) {
            error = file.errorString();
            file.cancelWriting();
            return false;
        }
        from = to;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

CPaneSaver::CPaneSaver(CEditEx& pane, QWidget* parent)
    : Pane(pane)
    , Parent(parent)
    , Folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QDir::homePath();
}

bool CPaneSaver::SaveAll()
{
    // Received text only: the lines of sent text and the breaks they made are
    // left out.
    return Save(Pane.ReceivedText(), QCoreApplication::translate("CPaneSaver", "保存接收区"),
                QStringLiteral("receive"));
}

bool CPaneSaver::SaveSelection()
{
    if (!Pane.hasSelection())
        return false;
    return Save(Pane.SelectedText(), QCoreApplication::translate("CPaneSaver", "保存选中内容"),
                QStringLiteral("selection"));
}

bool CPaneSaver::Save(const QString& text, const QString& caption, const QString& baseName)
{
    // The text is taken before the dialog shows: received text that comes
    // meanwhile drops old lines and the selection.
    const QString name = QStringLiteral("%1_%2.txt")
                             .arg(baseName, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QFileDialog dialog(Parent, caption, QDir(Folder).filePath(name),
                       QCoreApplication::translate("CPaneSaver", "文本文件 (*.txt);;所有文件 (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    Folder = QFileInfo(path).absolutePath();

    QString error;
    if (!Write(text, path, error)) {
        QMessageBox::warning(
            Parent, QCoreApplication::translate("CPaneSaver", "无法保存"),
            QCoreApplication::translate("CPaneSaver", "无法保存到 %1：%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    return true;
}
