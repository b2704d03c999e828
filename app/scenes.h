#pragma once
// Every scene of the app, registered with the scene manager by name.
namespace wickora {

class App;

void registerScenes(App& app);

}  // namespace wickora
