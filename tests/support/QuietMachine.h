#pragma once
// Every test program starts on the same quiet machine, whatever the machine running it holds: a
// home, data, config and Desktop of its own (removed when the program ends), none of the caller's
// VELISTRA_* settings, no handheld backend, and a usbmuxd address where nothing listens. A test
// that wants a device, a backend or a volume sets it up itself.

namespace support {

// Call first thing in main, before any setting, folder or backend is read.
void useQuietMachine();

} // namespace support
