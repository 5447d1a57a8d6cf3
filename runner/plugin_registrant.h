#pragma once

// Registers the platform services the client uses, in the host's fixed order, before the client
// first calls any of them.
void registerPlatformPlugins();
