#pragma once
// Text from outside made safe to show (pc::shownText), for the door's messages. It lives with the
// host adapters, which make their own messages safe the same way; the library reaches it here.
#include "platform/host/shown_text.h"
