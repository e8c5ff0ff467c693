#pragma once
// Creation of the lock dialogs at program start (after the main window) and
// their removal at the end; hands them to fmMain as its lock dialogs and
// connects the Lock, LockSetup and LockMode menu items.

namespace ostrel {

// Creates fmLockPassWord, fmLockSetup, fmLockMode, fmPanelLockSetup and
// fmLockConfirm.
void CreateLockDialogs();
void DestroyLockDialogs();

}  // namespace ostrel
