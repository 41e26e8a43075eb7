#pragma once

// The client speaks Chinese whatever the system's language: Qt's own texts
// (the buttons of message boxes, the edit menus of text fields and web
// pages) are loaded in Simplified Chinese.  Returns false when Qt's
// translation files are not installed; the texts then stay in English.
bool InstallChineseTranslations();
