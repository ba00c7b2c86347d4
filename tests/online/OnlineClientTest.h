#pragma once
// What the online clients' tests share: the fake application that collects
// the clients' messages.

#include <gtest/gtest.h>

#include "tests/support/FakeAppServices.h"

#include <string>

class OnlineClientTest : public ::testing::Test {
protected:
    std::string LastMessage() const { return m_App.m_Messages.empty() ? "" : m_App.m_Messages.back().text; }

    FakeAppServices m_App;
};
