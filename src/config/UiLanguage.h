#pragma once

#include <QString>

// The language of the program's own texts. Chinese is the program's own:
// its texts are written in it, and it is what a settings file without a
// language, or with one this program does not know, gets.
enum class UiLanguage
{
    Chinese,
    English,
};

// The name stored in config.xml and given to Qt's translations: "zh_CN", "en".
QString UiLanguageName(UiLanguage language);
// Chinese for an empty or unknown name; names are compared without regard to case.
UiLanguage UiLanguageFromName(const QString& name);
