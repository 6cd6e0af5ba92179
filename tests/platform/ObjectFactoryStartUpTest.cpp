// The object factory as every program that links the engine finds it: this program never names
// the widget module's layout, yet the layout's registration is there from start-up.
#include <gtest/gtest.h>

#include "tovik/2d/Node.h"
#include "tovik/base/ObjectFactory.h"
#include "tovik/base/PoolManager.h"
#include "tovik/director/Director.h"
#include "tovik/platform/linux/TKDirectorCaller.h"

namespace tovik {
namespace {

TEST(ObjectFactoryStartUpTest, TheLayoutIsTheOneTypeRegisteredAndItsCreatorMakesOne) {
    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->getTypeCount(), 1u);
    const ObjectFactory::TInfo* info = factory->findType("Layout");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->_fun, nullptr);
    EXPECT_EQ(info->_class, "Layout");

    Ref* made = info->_fun();
    auto* node = dynamic_cast<Node*>(made);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getDescription(), "Layout");
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(node)) << "handed out autoreleased";

    // The layout brought the director up; both go before the next test.
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
    TKDirectorCaller::destroy();
}

}  // namespace
}  // namespace tovik
