#pragma once
// Whether the global keyboard hook is allowed to observe keys in this session.

namespace lintrove {

// 1 when the keyboard hook can observe the user's keys, 0 otherwise. Only asks;
// never prompts the user.
int IsAccessibilityTrusted();

// Tells the user why the global key chord cannot work and how it could; returns
// once the user has been told.
void promptForAccessibility();

}  // namespace lintrove
