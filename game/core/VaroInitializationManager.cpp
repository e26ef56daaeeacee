#include "game/core/VaroInitializationManager.h"

#include "engine/core/Runtime.h"
#include "engine/sdk/PublisherSdk.h"

namespace game {

void VaroInitializationManager::OnCreate() {
    eng::PublisherSdk& sdk = eng::PublisherSdk::Get(runtime());
    // The SDK outlives this scene: it only ever holds a weak handle to this component.
    sdk.AddReadyListener([self = RefAs<VaroInitializationManager>()] {
        if (auto* manager = self.get()) manager->OnTolvekVaroReady();
    });
    sdk.Initialize();
}

void VaroInitializationManager::OnTolvekVaroReady() {
    log().Info("TolvekVaro SDK is ready. Starting the game...");
    StartGame();
}

void VaroInitializationManager::StartGame() {
    eng::Runtime& rt = runtime();
    rt.LoadScene(kGameScene);
    // By the time the SDK answers, this scene is gone; the log belongs to the runtime.
    eng::Log& log = rt.log();
    eng::PublisherSdk::Get(rt).GameStarted([&log] { log.Info("Game is started"); });
}

}  // namespace game
