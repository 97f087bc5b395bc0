// The app hands the screens below it how the screens above them are made: each mode's layer,
// the main menu and the result dialog. Launch does it first; a host or a test that runs screens
// without a launch does it too.
#pragma once

void installScreenFactories();
