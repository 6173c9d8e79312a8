#pragma once

#include <QString>

#include <memory>

class QTranslator;

// Qt's own texts (the standard buttons of message boxes and dialogs, file
// dialogs, the line edit's context menu) in the language of the program's
// own texts. The translation is looked for among the resources first (the
// Windows program carries it inside, its Qt having none) and then in Qt's
// translations folder (on Debian from qt6-translations-l10n).
class CQtTranslations
{
public:
    // The language of the program's own texts.
    static const QString Chinese;

    // Installs nothing yet; the application must exist.
    CQtTranslations();
    // Removes the translation it installed.
    ~CQtTranslations();

    CQtTranslations(const CQtTranslations&) = delete;
    CQtTranslations& operator=(const CQtTranslations&) = delete;

    // Qt's texts in language ("zh_CN", "en"), in place of those of the
    // language before; windows made from now on show them. False when no
    // translation for it is found: Qt's texts are then its own English.
    bool SetLanguage(const QString& language);
    // The language whose translation is installed; empty when none is.
    const QString& GetLanguage() const { return Language; }
    // The file it was read from (in the resources, a path starting ":/").
    QString GetFilePath() const;

    // Where the translation of Qt's texts is looked for, in order.
    static QStringList SearchFolders();

private:
    std::unique_ptr<QTranslator> Translator;
    QString Language;
};
