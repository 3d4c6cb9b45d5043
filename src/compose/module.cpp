// Placeholder so the module library is never empty.
namespace av::compose {}
