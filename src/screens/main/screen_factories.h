#pragma once

namespace tillora {

// Puts the screens' openers that components use (controllers/screen_factories.h) into the
// AppContext. Call once the context is (re)set, before a component may open one.
void registerScreenFactories();

} // namespace tillora
