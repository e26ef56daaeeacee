#pragma once

namespace eng {

class ComponentRegistry;

// Canvas, UIImage, UIText and UIButton.
void RegisterUIComponents(ComponentRegistry& registry);

}  // namespace eng
