/*
 * Registers a notification channel and then schedules the reward reminder on it whenever the
 * component starts. The channel comes first, because the notification refers to it by its id.
 */
#include "game/services/notification_manager.h"

#include "platform/services/services.h"

namespace game {

using platform::services;

void NotificationManager::describe(platform::TypeBuilder<NotificationManager>& b) {
    b.action("CreatNotifChannel", &NotificationManager::CreatNotifChannel);
    b.action("SendNotification", &NotificationManager::SendNotification);
}

void NotificationManager::start() {
    CreatNotifChannel();
    SendNotification();
}

void NotificationManager::CreatNotifChannel() {
    platform::NotificationChannel c;
    // SendNotification passes this same string to send; the two must stay equal.
    c.id = "Notif";
    c.name = "RewardGet";
    c.description = "Get Your Reward";
    c.importance = platform::Importance::High;
    c.canBypassDnd = false;
    c.canShowBadge = false;
    c.enableLights = false;
    c.enableVibration = false;
    c.vibrationPattern = {};
    c.lockScreenVisibility = platform::LockScreenVisibility::Private;
    services().notifications().registerChannel(c);
}

platform::LocalDateTime NotificationManager::nextMidnight(const platform::LocalDateTime& now) {
    return now.addSeconds(60LL * (1440 - 60 * now.hour - now.minute));
}

void NotificationManager::SendNotification() {
    auto& n = services().notifications();
    // Clears what earlier starts scheduled; otherwise repeating reminders would pile up.
    n.cancelAll();
    platform::LocalDateTime base = object().engine().device().now();
    platform::LocalDateTime clock = object().engine().device().now();
    platform::Notification note;
    note.title = "Marrowvale 6";
    note.text = "Your Reward Is Ready! - Click To Get It";
    note.smallIcon = "icon_0";
    note.largeIcon = "icon_1";
    // Adds the minutes left in the day, as seconds. At 22:30:15 that is 1440 - 1320 - 30 = 90
    // minutes, or 5400 seconds, giving 00:00:15; at 00:00 the full 1440 minutes are added, which
    // leads to the following midnight.
    note.fireTime = base.addSeconds(60LL * (1440 - 60 * clock.hour - clock.minute));
    note.repeatIntervalSeconds = 86400;
    n.send(note, "Notif");
}

}  // namespace game
