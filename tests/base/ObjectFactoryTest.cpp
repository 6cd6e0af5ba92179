/*
 * Checks that constructing an ObjectFactory::TInfo registers a creator under a name that findType
 * then returns. It covers a namespace-scope registration made before main, and a second
 * registration of a taken name that leaves the first creator in place. A lookup of an unknown name
 * must give null.
 */
#include <gtest/gtest.h>

#include "tovik/base/ObjectFactory.h"
#include "tovik/base/Ref.h"

namespace tovik {
namespace {

class Widgetish : public Ref {};
// Both creators return null; the tests only compare their addresses and never call them.
Ref* createFirst() { return nullptr; }
Ref* createSecond() { return nullptr; }

// Registered before main, as the widget module does with its layout.
const ObjectFactory::TInfo s_staticRegistration("ObjectFactoryTest.Static", createFirst);

TEST(ObjectFactoryTest, StaticRegistrationIsPresentBeforeMain) {
    const ObjectFactory::TInfo* info = ObjectFactory::getInstance()->findType("ObjectFactoryTest.Static");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->_class, "ObjectFactoryTest.Static");
    EXPECT_EQ(info->_fun, &createFirst);
}

TEST(ObjectFactoryTest, ASecondRegistrationOfANameKeepsTheFirstCreator) {
    ObjectFactory::TInfo first("ObjectFactoryTest.Twice", createFirst);
    ObjectFactory::TInfo second("ObjectFactoryTest.Twice", createSecond);
    const ObjectFactory::TInfo* info = ObjectFactory::getInstance()->findType("ObjectFactoryTest.Twice");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->_fun, &createFirst);
    EXPECT_EQ(ObjectFactory::getInstance()->findType("ObjectFactoryTest.Unknown"), nullptr);
}

}  // namespace
}  // namespace tovik
