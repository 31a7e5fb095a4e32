// The daily reminder: one local notification on channel "Notif" at the next midnight, repeating daily,
// replaced every time a scene holding this component starts.
#pragma once

#include "platform/core/device.h"
#include "platform/core/reflection.h"

namespace game {

class NotificationManager : public platform::Component {
  public:
    void start() override;
    void CreatNotifChannel();
    void SendNotification();
    // The next midnight after `now`, keeping the seconds of `now`.
    static platform::LocalDateTime nextMidnight(const platform::LocalDateTime& now);
    static void describe(platform::TypeBuilder<NotificationManager>& b);
};

}  // namespace game
