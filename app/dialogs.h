#pragma once

class QString;

// The program's modal boxes, behind one seam so tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // "File Error" after a failed load. Its OK and Cancel only dismiss it.
    virtual void LoadFailed() = 0;
    // "File Error" after a failed save, with the text naming the cause.
    virtual void SaveFailed(const QString& text) = 0;
    // "Save your changes before exit?": true for Yes; No, Esc and the close
    // box give false.
    virtual bool ConfirmSaveBeforeExit() = 0;
    // Before a save over a data file that could not be read when it was
    // last loaded, naming it by `path`: true for Yes; No, the default, Esc
    // and the close box give false.
    virtual bool ConfirmReplaceUnreadable(const QString& path) = 0;
    // The data file at `path` was found part written by a save that was
    // interrupted, and was first rolled back to what it held before.
    virtual void FileRolledBack(const QString& path) = 0;
    // The error box for a failure that escaped an event handler.
    virtual void ShowError(const QString& caption, const QString& text) = 0;
};
