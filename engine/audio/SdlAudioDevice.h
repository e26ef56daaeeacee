#pragma once

namespace eng {

class AudioDevice;
class Runtime;

// Opens the default sound output through SDL (a software mix of every voice) and installs it
// as the runtime's audio device. When SDL cannot give an output (no sound card, a server
// without audio) it logs a warning and installs the null device, so the game still runs.
// Only the windowed app calls this; headless runs and tests never touch SDL.
AudioDevice& InstallSdlAudioDevice(Runtime& runtime);

}  // namespace eng
