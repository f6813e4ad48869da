// The end-to-end tests run inside a wxWidgets application too: they lay out the screens in
// their own process to learn where the program's controls are.
#include "../window/main.cpp"
