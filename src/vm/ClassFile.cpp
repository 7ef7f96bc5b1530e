#include "vm/ClassFile.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "code/CompiledInfo.h"
#include "code/RelinkLookup.h"
#include "platform/ByteStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "vm/CodeCheck.h"
#include "vm/Function.h"
#include "platform/Texts.h"
#include "vm/Relink.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo {
namespace {

// Whether a member name of the class is its own: the parent's member list does not hold it.
// Saving counts and writes with this one test, so the count always matches the names.
bool IsOwnMember(const TRTTI& cls, int32_t slot) {
  if (!cls.Parent) return true;
  return cls.Parent->MemberNames.Find(cls.MemberNames.SymbolAt(slot)) < 0;
}

void SaveMainCode(const TRTTI& cls, TByteWriter& out) {
  if (const auto* info = dynamic_cast<const TCompiledInfo*>(cls.MainCode.get())) {
    info->Save(out);
    return;
  }
  TCompiledInfo(cls.MainCode ? cls.MainCode->Code : std::vector<uint8_t>{}, TSymInfoList{})
      .Save(out);
}

[[noreturn]] void Corrupted(const TRTTI& cls) {
  throw EKelvoError(Say(TText::BrokenClassFile, cls.Name));
}

TFunction* NewFunctionOfKind(TRTTI& cls, std::string_view kind, std::string_view name) {
  TVirtualMachine& vm = cls.Vm();
  if (kind == TFunction::KindName(TFunctionKind::Normal))
    return vm.NewFunction<TNormalFunction>(&cls, name);
  if (kind == TFunction::KindName(TFunctionKind::Constructor))
    return vm.NewFunction<TConstructor>(&cls, name);
  if (kind == TFunction::KindName(TFunctionKind::Destructor))
    return vm.NewFunction<TDestructor>(&cls, name);
  if (kind == TFunction::KindName(TFunctionKind::Native))
    return vm.NewFunction<TNativeFunction>(&cls, name);
  return nullptr;
}

// The functions read from a file before they join a method table: destroyed again unless
// Release hands them on.
class TStagedFunctions {
 public:
  explicit TStagedFunctions(TVirtualMachine& vm) : vm_(vm) {}
  ~TStagedFunctions() {
    for (TFunction* f : functions_) vm_.DestroyFunction(f);
  }
  void Add(TFunction* f) { functions_.push_back(f); }
  std::vector<TFunction*> Release() { return std::move(functions_); }

 private:
  TVirtualMachine& vm_;
  std::vector<TFunction*> functions_;
};

// The smallest function record: an empty kind and an empty name (5 bytes each).
constexpr size_t kMinFunctionRecord = 10;

// What begins the source positions at the end of a file ("KPOS").
constexpr int32_t kPositionsTag = 0x534F504B;
// What begins the record of the source file after the positions ("KSRC").
constexpr int32_t kSourceTag = 0x4352534B;

// The compiled block of a function, or null for a native.
const TCompiledInfo* CompiledBlockOf(const TFunction& f) {
  const TNormalFunction* body = AsBytecode(&f);
  return body ? dynamic_cast<const TCompiledInfo*>(body->Code.get()) : nullptr;
}

// The source positions of a block: their count, then code offset and source offset of each.
void SavePositions(const TCompiledInfo* block, TByteWriter& out) {
  if (!block) {
    out.WriteInt(0);
    return;
  }
  out.WriteInt(static_cast<int32_t>(block->Info.Positions().size()));
  for (const TPositionEntry& p : block->Info.Positions()) {
    out.WriteInt(p.Offset);
    out.WriteInt(p.Source);
  }
}

// Reads the source positions of a block (saved by SavePositions) into it; a native's list is
// read past.
void ReadPositions(TByteReader& in, TCodeBlock* block, const TRTTI& cls) {
  const int32_t count = in.ReadCount(8);
  auto* info = dynamic_cast<TCompiledInfo*>(block);
  if (info) info->Info.ReservePositions(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t offset = in.ReadInt();
    const int32_t source = in.ReadInt();
    if (info) info->Info.RecordPosition(offset, cls.FullName, source);
  }
}

}  // namespace

std::vector<uint8_t> ClassFileBytes(const TRTTI& cls) {
  TByteWriter out;
  out.WriteInt(kClassFileVersion);
  out.WriteInt(FileAge(cls.Src));
  out.WriteString(cls.Parent ? cls.Parent->FullName : std::string());

  int32_t own = 0;
  for (int32_t slot = 0; slot < cls.MemberNames.Count(); ++slot)
    if (IsOwnMember(cls, slot)) ++own;
  out.WriteInt(own);
  for (int32_t slot = 0; slot < cls.MemberNames.Count(); ++slot)
    if (IsOwnMember(cls, slot)) out.WriteString(cls.MemberNames.NameAt(slot));

  int32_t owned = 0;
  for (const TFunction* f : cls.Methods)
    if (f->OwnerClass == &cls) ++owned;
  out.WriteInt(owned);
  for (const TFunction* f : cls.Methods)
    if (f->OwnerClass == &cls) f->Save(out);

  SaveMainCode(cls, out);

  // The source positions of the blocks, for error traces: one list for each function above,
  // then one for the main code.
  out.WriteInt(kPositionsTag);
  out.WriteInt(owned + 1);
  for (const TFunction* f : cls.Methods)
    if (f->OwnerClass == &cls) SavePositions(CompiledBlockOf(*f), out);
  SavePositions(dynamic_cast<const TCompiledInfo*>(cls.MainCode.get()), out);

  // The source the file belongs to: a file is loaded only for that source.
  out.WriteInt(kSourceTag);
  out.WriteString(cls.Src);
  return out.Take();
}

bool SaveClassFile(const TRTTI& cls, std::string_view file) {
  const std::vector<uint8_t> bytes = ClassFileBytes(cls);
  return WriteFileBytes(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool LoadClassFile(TRTTI& cls, TByteReader& in, TRelinkLookup& lookup) {
  const int32_t version = in.ReadInt();
  if (version < kClassFileVersion || version > kClassFileNewestVersion) return false;
  if (in.ReadInt() != FileAge(cls.Src)) return false;
  const std::string parentName = in.ReadString();

  // Read everything first: a short or inconsistent file, or one made for another source,
  // leaves the class as it was.
  const std::vector<std::string> members = in.ReadStringList();
  TStagedFunctions staged(cls.Vm());
  std::vector<TFunction*> inFileOrder;
  const int32_t functionCount = in.ReadCount(kMinFunctionRecord);
  for (int32_t i = 0; i < functionCount; ++i) {
    const std::string kind = in.ReadString();
    const std::string name = in.ReadString();
    TFunction* f = NewFunctionOfKind(cls, kind, name);
    if (!f) Corrupted(cls);
    staged.Add(f);
    inFileOrder.push_back(f);
    f->LoadBody(in);
  }
  std::unique_ptr<TCompiledInfo> mainCode = TCompiledInfo::Load(in);
  // The source positions, then the source the file belongs to. A file that ends before them
  // was written before they were kept and may belong to any source that shared its name:
  // it is not used, and the class is compiled (and its file written) again.
  if (in.AtEnd()) return false;
  if (in.ReadInt() != kPositionsTag || in.ReadInt() != functionCount + 1) Corrupted(cls);
  for (TFunction* f : inFileOrder) {
    TNormalFunction* body = AsBytecode(f);
    ReadPositions(in, body ? body->Code.get() : nullptr, cls);
  }
  ReadPositions(in, mainCode.get(), cls);
  if (in.AtEnd()) return false;
  if (in.ReadInt() != kSourceTag) Corrupted(cls);
  if (in.ReadString() != cls.Src) return false;

  TRTTI* parent = nullptr;
  if (!parentName.empty()) {
    parent = lookup.ClassOf(parentName);
    if (!parent) throw EKelvoError(Say(TText::ParentClassMissing, parentName));
    // A class cannot extend itself or one of its own subclasses.
    if (parent->IsSubclassOf(&cls)) Corrupted(cls);
    if (!parent->Compiled) {
      cls.Parent = parent;
      return false;
    }
  }

  // Fill the class.
  cls.Parent = parent;
  cls.InheritMethods();
  cls.InheritMembers();
  for (const std::string& name : members)
    if (cls.MemberNames.Find(cls.Vm().Symbols().SymbolOf(name)) < 0) cls.MemberNames.Append(name);
  std::vector<TFunction*> functions = staged.Release();
  for (TFunction* f : functions) {
    // A bytecode method takes the index of the inherited one it overrides; a native is
    // appended, as the compiler does, so the table comes out as compiling made it.
    if (f->IsNative())
      cls.AppendMethod(f);
    else
      cls.EnterMethod(f);
  }
  // Two records of one name (a damaged file) leave the first without a table.
  for (TFunction* f : functions)
    if (f->Users <= 0) cls.Vm().DestroyFunction(f);
  cls.MainCode = std::move(mainCode);

  try {
    // Relinked, then checked as the machine checks a block before it first runs: code that
    // could not run (an invalid instruction, a jump into nowhere) makes the file broken, so
    // the class is compiled from its source instead of failing, or stalling, when it runs.
    auto relinkAndCheck = [&](TCompiledInfo& code) {
      Relink(code, cls, lookup);
      if (!CodeIsSound(code)) Corrupted(cls);
    };
    for (TFunction* f : cls.Methods) {
      TNormalFunction* body = AsBytecode(f);
      if (!body || f->OwnerClass != &cls) continue;
      auto* code = dynamic_cast<TCompiledInfo*>(body->Code.get());
      if (!code) Corrupted(cls);
      relinkAndCheck(*code);
    }
    relinkAndCheck(static_cast<TCompiledInfo&>(*cls.MainCode));
  } catch (...) {
    cls.ResetClass();
    throw;
  }
  cls.Compiled = true;
  return true;
}

bool LoadClassFile(TRTTI& cls, std::string_view file, TRelinkLookup& lookup) {
  bool tooLarge = false;
  const std::optional<std::string> bytes = ReadFileBytes(file, kMaxClassFileBytes, &tooLarge);
  if (!bytes && tooLarge)
    throw EKelvoError("class file " + std::string(file) + " is larger than " +
                      SizeLimitText(kMaxClassFileBytes));
  if (!bytes) return false;
  TByteReader in(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  return LoadClassFile(cls, in, lookup);
}

}  // namespace kelvo
