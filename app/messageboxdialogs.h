#pragma once

#include "app/dialogs.h"

// The boxes as the user sees them, each a modal QMessageBox over the active
// window.
class MessageBoxDialogs : public Dialogs {
public:
    void LoadFailed() override;
    void SaveFailed(const QString& text) override;
    bool ConfirmSaveBeforeExit() override;
    bool ConfirmReplaceUnreadable(const QString& path) override;
    void FileRolledBack(const QString& path) override;
    void ShowError(const QString& caption, const QString& text) override;
};
