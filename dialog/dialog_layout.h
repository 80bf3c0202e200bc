#pragma once
// The filter dialog's start-up (WM_INITDIALOG): every element at its place
// in creation order, the navigator's thumbnail, the screen check, the
// window's size and place, the preset list and the title.
namespace lumivex {

class DialogSession;

void initFilterDialog(DialogSession& session);

}  // namespace lumivex
