// The table of later-version OpenGL entry points. Every call to a function
// newer than OpenGL 1.1 goes through a slot of this table, filled once at
// start-up in a fixed order and never changed afterwards.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kGlEntryPointCount = 118;

// Slots 0 to 2 hold the window system's context-creation, pixel-format and
// swap-interval functions. Under X11 (GLX) they are glXCreateContextAttribsARB,
// glXChooseFBConfig and glXSwapIntervalEXT; under an EGL-based video driver
// (Wayland, KMS) they are eglCreateContext, eglChooseConfig and eglSwapInterval.
// They are resolved for completeness; SDL itself creates the context and sets
// the swap interval.
enum class WindowSystem { Glx, Egl };
const std::array<const char*, 3>& windowSystemEntryPointNames(WindowSystem system);

// Slots 3 to 117: X(slot, name without the gl prefix, pointer type).
#define SHOW_GL_ENTRY_POINTS(X) \
  X(3, CreateShader, PFNGLCREATESHADERPROC) \
  X(4, CreateProgram, PFNGLCREATEPROGRAMPROC) \
  X(5, ShaderSource, PFNGLSHADERSOURCEPROC) \
  X(6, CompileShader, PFNGLCOMPILESHADERPROC) \
  X(7, AttachShader, PFNGLATTACHSHADERPROC) \
  X(8, LinkProgram, PFNGLLINKPROGRAMPROC) \
  X(9, UseProgram, PFNGLUSEPROGRAMPROC) \
  X(10, GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) \
  X(11, GetShaderiv, PFNGLGETSHADERIVPROC) \
  X(12, GetProgramiv, PFNGLGETPROGRAMIVPROC) \
  X(13, GetProgramBinary, PFNGLGETPROGRAMBINARYPROC) \
  X(14, GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) \
  X(15, ProgramParameteri, PFNGLPROGRAMPARAMETERIPROC) \
  X(16, GetActiveUniform, PFNGLGETACTIVEUNIFORMPROC) \
  X(17, GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC) \
  X(18, Uniform1i, PFNGLUNIFORM1IPROC) \
  X(19, Uniform1iv, PFNGLUNIFORM1IVPROC) \
  X(20, Uniform2i, PFNGLUNIFORM2IPROC) \
  X(21, Uniform2iv, PFNGLUNIFORM2IVPROC) \
  X(22, Uniform3i, PFNGLUNIFORM3IPROC) \
  X(23, Uniform3iv, PFNGLUNIFORM3IVPROC) \
  X(24, Uniform4i, PFNGLUNIFORM4IPROC) \
  X(25, Uniform4iv, PFNGLUNIFORM4IVPROC) \
  X(26, Uniform1ui, PFNGLUNIFORM1UIPROC) \
  X(27, Uniform1uiv, PFNGLUNIFORM1UIVPROC) \
  X(28, Uniform2ui, PFNGLUNIFORM2UIPROC) \
  X(29, Uniform2uiv, PFNGLUNIFORM2UIVPROC) \
  X(30, Uniform3ui, PFNGLUNIFORM3UIPROC) \
  X(31, Uniform3uiv, PFNGLUNIFORM3UIVPROC) \
  X(32, Uniform4ui, PFNGLUNIFORM4UIPROC) \
  X(33, Uniform4uiv, PFNGLUNIFORM4UIVPROC) \
  X(34, Uniform1f, PFNGLUNIFORM1FPROC) \
  X(35, Uniform1fv, PFNGLUNIFORM1FVPROC) \
  X(36, Uniform2f, PFNGLUNIFORM2FPROC) \
  X(37, Uniform2fv, PFNGLUNIFORM2FVPROC) \
  X(38, Uniform3f, PFNGLUNIFORM3FPROC) \
  X(39, Uniform3fv, PFNGLUNIFORM3FVPROC) \
  X(40, Uniform4f, PFNGLUNIFORM4FPROC) \
  X(41, Uniform4fv, PFNGLUNIFORM4FVPROC) \
  X(42, UniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC) \
  X(43, UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC) \
  X(44, GenBuffers, PFNGLGENBUFFERSPROC) \
  X(45, DeleteBuffers, PFNGLDELETEBUFFERSPROC) \
  X(46, BufferData, PFNGLBUFFERDATAPROC) \
  X(47, BindBuffer, PFNGLBINDBUFFERPROC) \
  X(48, BindBufferBase, PFNGLBINDBUFFERBASEPROC) \
  X(49, MapBuffer, PFNGLMAPBUFFERPROC) \
  X(50, UnmapBuffer, PFNGLUNMAPBUFFERPROC) \
  X(51, MapBufferRange, PFNGLMAPBUFFERRANGEPROC) \
  X(52, ClearBufferData, PFNGLCLEARBUFFERDATAPROC) \
  X(53, ClearBufferSubData, PFNGLCLEARBUFFERSUBDATAPROC) \
  X(54, CopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC) \
  X(55, ClearBufferfv, PFNGLCLEARBUFFERFVPROC) \
  X(56, ClearBufferiv, PFNGLCLEARBUFFERIVPROC) \
  X(57, ClearBufferuiv, PFNGLCLEARBUFFERUIVPROC) \
  X(58, GenerateMipmap, PFNGLGENERATEMIPMAPPROC) \
  X(59, ActiveTexture, PFNGLACTIVETEXTUREPROC) \
  X(60, TexBuffer, PFNGLTEXBUFFERPROC) \
  X(61, DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC) \
  X(62, TexStorage2D, PFNGLTEXSTORAGE2DPROC) \
  X(63, TexStorage3D, PFNGLTEXSTORAGE3DPROC) \
  X(64, TexSubImage3D, PFNGLTEXSUBIMAGE3DPROC) \
  X(65, CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
  X(66, FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
  X(67, FramebufferTexture, PFNGLFRAMEBUFFERTEXTUREPROC) \
  X(68, FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC) \
  X(69, FramebufferTexture3D, PFNGLFRAMEBUFFERTEXTURE3DPROC) \
  X(70, BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) \
  X(71, GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) \
  X(72, BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC) \
  X(73, GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC) \
  X(74, DrawBuffers, PFNGLDRAWBUFFERSPROC) \
  X(75, RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC) \
  X(76, PointParameterfv, PFNGLPOINTPARAMETERFVPROC) \
  X(77, PointParameterf, PFNGLPOINTPARAMETERFPROC) \
  X(78, BindFragDataLocation, PFNGLBINDFRAGDATALOCATIONPROC) \
  X(79, BindVertexArray, PFNGLBINDVERTEXARRAYPROC) \
  X(80, VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) \
  X(81, EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
  X(82, DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
  X(83, GetAttribLocation, PFNGLGETATTRIBLOCATIONPROC) \
  X(84, GenVertexArrays, PFNGLGENVERTEXARRAYSPROC) \
  X(85, DeleteProgram, PFNGLDELETEPROGRAMPROC) \
  X(86, DeleteShader, PFNGLDELETESHADERPROC) \
  X(87, GenTransformFeedbacks, PFNGLGENTRANSFORMFEEDBACKSPROC) \
  X(88, DeleteTransformFeedbacks, PFNGLDELETETRANSFORMFEEDBACKSPROC) \
  X(89, BindTransformFeedback, PFNGLBINDTRANSFORMFEEDBACKPROC) \
  X(90, IsTransformFeedback, PFNGLISTRANSFORMFEEDBACKPROC) \
  X(91, BeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC) \
  X(92, EndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC) \
  X(93, PauseTransformFeedback, PFNGLPAUSETRANSFORMFEEDBACKPROC) \
  X(94, ResumeTransformFeedback, PFNGLRESUMETRANSFORMFEEDBACKPROC) \
  X(95, TransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC) \
  X(96, PatchParameteri, PFNGLPATCHPARAMETERIPROC) \
  X(97, GenQueries, PFNGLGENQUERIESPROC) \
  X(98, DeleteQueries, PFNGLDELETEQUERIESPROC) \
  X(99, BeginQuery, PFNGLBEGINQUERYPROC) \
  X(100, EndQuery, PFNGLENDQUERYPROC) \
  X(101, QueryCounter, PFNGLQUERYCOUNTERPROC) \
  X(102, GetQueryObjectiv, PFNGLGETQUERYOBJECTIVPROC) \
  X(103, GetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC) \
  X(104, GetQueryObjectui64v, PFNGLGETQUERYOBJECTUI64VPROC) \
  X(105, BindImageTexture, PFNGLBINDIMAGETEXTUREPROC) \
  X(106, DispatchCompute, PFNGLDISPATCHCOMPUTEPROC) \
  X(107, DispatchComputeIndirect, PFNGLDISPATCHCOMPUTEINDIRECTPROC) \
  X(108, MemoryBarrier, PFNGLMEMORYBARRIERPROC) \
  X(109, ValidateProgram, PFNGLVALIDATEPROGRAMPROC) \
  X(110, DebugMessageControlARB, PFNGLDEBUGMESSAGECONTROLARBPROC) \
  X(111, DebugMessageCallbackARB, PFNGLDEBUGMESSAGECALLBACKARBPROC) \
  X(112, DebugMessageInsertARB, PFNGLDEBUGMESSAGEINSERTARBPROC) \
  X(113, FenceSync, PFNGLFENCESYNCPROC) \
  X(114, ClientWaitSync, PFNGLCLIENTWAITSYNCPROC) \
  X(115, DeleteSync, PFNGLDELETESYNCPROC) \
  X(116, GetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC) \
  X(117, DetachShader, PFNGLDETACHSHADERPROC)
// The full name of slot i for the given window system ("glCreateShader", ...).
std::string_view glEntryPointName(int slot, WindowSystem system);

// The resolved addresses, in slot order.
extern std::array<void*, kGlEntryPointCount> glEntryPoints;

// Looks a name up; returns null when the name is unknown.
using GlResolver = std::function<void*(const char* name)>;

// Fills the table in slot order. Stops at the first name the resolver does not
// know and returns that name; returns an empty string when all resolved.
std::string loadGlEntryPoints(const GlResolver& resolve, WindowSystem system);

// Checks that the current context offers at least OpenGL 4.3 with the
// compatibility profile. Returns a reason when it does not, else empty.
std::string checkGlContext();

}  // namespace platform

// Typed calls through the table: gl::CreateShader(GL_VERTEX_SHADER), ...
namespace gl {
#define SHOW_GL_DECLARE_CALL(slot, name, type)                                  \
  template <typename... Args>                                                  \
  inline auto name(Args... args) {                                             \
    return reinterpret_cast<type>(::platform::glEntryPoints[slot])(args...);   \
  }
SHOW_GL_ENTRY_POINTS(SHOW_GL_DECLARE_CALL)
#undef SHOW_GL_DECLARE_CALL
}  // namespace gl
