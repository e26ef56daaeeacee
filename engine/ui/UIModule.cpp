/*
 * Ties the type names to the UI component classes; UIElement itself isn't registered here, only
 * its image and text subclasses.
 */
#include "engine/ui/UIModule.h"

#include "engine/ui/KeyShortcut.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace eng {

void RegisterUIComponents(ComponentRegistry& registry) {
    registry.Add<Canvas>("Canvas");
    registry.Add<UIImage>("UIImage");
    registry.Add<UIText>("UIText");
    registry.Add<UIButton>("UIButton");
    registry.Add<KeyShortcut>("KeyShortcut");
}

}  // namespace eng
