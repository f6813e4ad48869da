// The guard of the common base: live objects pass, destroyed or damaged ones end the process.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "util/tav_base.h"

namespace {

class Item : public TavBase {
  public:
    int value = 7;
};

}  // namespace

TEST(TavBase, LiveObjectsPassTheGuard) {
    Item item;
    EXPECT_EQ(GuardedAccess(&item)->value, 7);
    Item* owned = new Item();
    SafeDelete(owned);
    EXPECT_EQ(owned, nullptr);
    SafeDelete(owned);  // a null pointer is left alone
}

TEST(TavBaseDeathTest, DestroyedDamagedAndNullObjectsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    alignas(Item) unsigned char storage[sizeof(Item)];
    Item* destroyed = new (storage) Item();
    destroyed->~Item();
    EXPECT_DEATH(GuardedAccess(destroyed), "");

    Item* damaged = new (storage) Item();
    std::memset(storage + sizeof(void*), 0x5A, sizeof(void*));  // the self reference overwritten
    EXPECT_DEATH(GuardedAccess(damaged), "");

    Item* none = nullptr;
    EXPECT_DEATH(GuardedAccess(none), "");
}
