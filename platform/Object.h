#pragma once
// Base of the archivable classes, their run-time class records and the
// registry that creates an object from the class name stored in an archive.
#include <string_view>

class CArchive;
class CObject;

// Schema bit: objects of any stored schema are read; Serialize asks the
// archive which one (CArchive::GetObjectSchema).
inline constexpr unsigned QEL_VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of classes that are not archived.
inline constexpr unsigned QEL_NO_SCHEMA = 0xFFFFu;

struct CRuntimeClass {
    const char* m_lpszClassName;
    unsigned m_wSchema; // low 16 bits: schema number; QEL_VERSIONABLE_SCHEMA bit
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object, or null when the class has no factory.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    unsigned GetSchema() const { return m_wSchema & 0xFFFFu; }
    bool IsVersionable() const { return (m_wSchema & QEL_VERSIONABLE_SCHEMA) != 0; }
    bool IsSerializable() const { return m_pfnCreateObject && GetSchema() != QEL_NO_SCHEMA; }

    // The registered class of that exact (case-sensitive) name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
    // A new object of the registered class of that name, or null.
    static CObject* CreateObject(std::string_view name);
    // Adds a class to the registry; a second class of the same name is ignored.
    static void Register(const CRuntimeClass* cls);
};

// Registers a class while static objects are constructed.
struct CClassRegistrar {
    explicit CClassRegistrar(const CRuntimeClass* cls) { CRuntimeClass::Register(cls); }
};

class CObject {
public:
    // Forgets the object's id, so a stale id in a snapshot finds nothing.
    virtual ~CObject();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }
};

#define QEL_RUNTIME_CLASS(cls) (&cls::class##cls)

// In the class body (leaves the access at public), followed by ';'.
#define QEL_DECLARE_DYNAMIC(cls)                                                                   \
public:                                                                                            \
    static const CRuntimeClass class##cls;                                                         \
    static const CRuntimeClass* GetThisClass() { return &class##cls; }                             \
    const CRuntimeClass* GetRuntimeClass() const override

#define QEL_DECLARE_DYNCREATE(cls)                                                                 \
    QEL_DECLARE_DYNAMIC(cls);                                                                      \
    static CObject* CreateObject()

#define QEL_DECLARE_SERIAL(cls) QEL_DECLARE_DYNCREATE(cls)

// In one .cpp file, followed by ';'. Example:
//   QEL_IMPLEMENT_SERIAL(CPar, CObject, QEL_VERSIONABLE_SCHEMA | 256);
#define QEL_IMPLEMENT_RUNTIMECLASS(cls, base, schema, creator)                                     \
    const CRuntimeClass cls::class##cls{#cls, (schema), (creator), QEL_RUNTIME_CLASS(base)};       \
    const CRuntimeClass* cls::GetRuntimeClass() const { return &cls::class##cls; }                 \
    static const CClassRegistrar qelClassRegistrar_##cls(&cls::class##cls)

#define QEL_IMPLEMENT_DYNAMIC(cls, base) QEL_IMPLEMENT_RUNTIMECLASS(cls, base, QEL_NO_SCHEMA, nullptr)

#define QEL_IMPLEMENT_DYNCREATE(cls, base)                                                         \
    CObject* cls::CreateObject() { return new cls; }                                               \
    QEL_IMPLEMENT_RUNTIMECLASS(cls, base, QEL_NO_SCHEMA, &cls::CreateObject)

#define QEL_IMPLEMENT_SERIAL(cls, base, schema)                                                    \
    CObject* cls::CreateObject() { return new cls; }                                               \
    QEL_IMPLEMENT_RUNTIMECLASS(cls, base, schema, &cls::CreateObject)
