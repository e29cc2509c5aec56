// Placeholder until the OPL2 chip lands: no chip on the bus, silence.
#include "platform/sound.h"

namespace platform::sound {
bool start(const Config&, std::string&) { return true; }
void stop() {}
std::vector<int16_t> rendered() { return {}; }
uint8_t chip_register(uint8_t) { return 0; }
}  // namespace platform::sound
