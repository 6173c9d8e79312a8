#pragma once

#include "config/UiLanguage.h"

#include <memory>

class CQtTranslations;
class QTranslator;

// The language the program's texts are shown in. Its texts are written in
// Chinese; English comes from the translation carried among the resources
// (:/i18n/quillon_en.qm). Qt's own texts follow. Changing it sends every
// window a QEvent::LanguageChange, on which each shows its texts anew.
class CUiLanguage
{
public:
    // Chinese, as the program starts; qtTranslations must outlive it.
    explicit CUiLanguage(CQtTranslations& qtTranslations);
    ~CUiLanguage();

    CUiLanguage(const CUiLanguage&) = delete;
    CUiLanguage& operator=(const CUiLanguage&) = delete;

    // False when the translation for it cannot be loaded: the program's
    // texts then stay Chinese.
    bool SetLanguage(UiLanguage language);
    UiLanguage GetLanguage() const { return Language; }

    // Where the program's English is read from.
    static const char* const EnglishFile;

private:
    CQtTranslations& QtTranslations;
    std::unique_ptr<QTranslator> Translator;
    UiLanguage Language = UiLanguage::Chinese;
};
