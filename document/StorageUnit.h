#pragma once

// CStorageUnit: a general archivable tree node (scalars, four arrays and
// owned children). Registered so that archives holding one can be read.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"
#include "platform/Object.h"

class CStorageUnit : public CObject {
    QEL_DECLARE_SERIAL(CStorageUnit);

public:
    CStorageUnit() = default;
    ~CStorageUnit() override;

    CStorageUnit(const CStorageUnit&) = delete;
    CStorageUnit& operator=(const CStorageUnit&) = delete;

    void Serialize(CArchive& ar) override;

    // Written ahead of every unit; readers skip it unchecked.
    static constexpr uint32_t kMarker = 0x06BAC18A;

    int32_t m_Int1 = 0;
    std::string m_Name;
    int32_t m_Int2 = 0;
    double m_Number = 0.0;
    std::string m_Text;
    std::vector<int32_t> m_Ints;
    std::vector<double> m_Doubles;
    std::vector<std::string> m_Strings;
    std::vector<uint8_t> m_Bytes;
    std::vector<CStorageUnit*> m_Children; // owned
};
