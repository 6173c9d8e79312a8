#pragma once

#include <QString>

class CEditEx;
class QWidget;

// Saves what the receive pane shows, or its selection, to a text file of
// the user's choosing.
class CPaneSaver
{
public:
    // Writes text to path in UTF-8, each '\n' as the system's line end (CR
    // LF on Windows). The file is replaced only once all of it is written,
    // so a failed save leaves what was there. False with the reason in
    // error.
    static bool Write(QStringView text, const QString& path, QString& error);

    // parent: what the file dialog and messages show over.
    CPaneSaver(CEditEx& pane, QWidget* parent);

    // Takes the pane's text as shown, or its selection, as it is now, asks
    // where to save it and saves it; a failure is told in a message box.
    // False when nothing was saved.
    bool SaveAll();
    bool SaveSelection();

    // Where the next file dialog starts: the folder saved to last.
    const QString& GetFolder() const { return Folder; }

private:
    bool Save(const QString& text, const QString& caption, const QString& baseName);

    CEditEx& Pane;
    QWidget* Parent;
    QString Folder;
};
