#pragma once
// A small recording of neurons sig001.. saved by the program's own writer
// into the GUI tests' folder; returns its path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "document/Par.h"
#include "document/QelDoc.h"
#include "tests/support/gui/GuiAppEnv.h"

inline std::string WriteSpikeRecording(const std::string& name, int neurons = 3) {
  const std::string path = GuiTestRoot() + "/" + name;
  CQelDoc doc;
  doc.m_TimestampFrequency = 1000.0;
  for (int i = 1; i <= neurons; ++i) {
    char varName[16];
    std::snprintf(varName, sizeof(varName), "sig%03d", i);
    auto* var = new CPar(varName, 1000.0, 0);
    for (int32_t t = 100 * i; t < 9000; t += 97 + 13 * i)
      var->m_Timestamps.push_back(t);
    doc.m_Neurons.push_back(var);
  }
  doc.m_EndTick = 10000;
  doc.UpdateVariableLists(SELECT_NEURONS);
  EXPECT_EQ(doc.SaveToPath(path), 1);
  return path;
}
