/* Loaded with LD_PRELOAD into the real program: installs the fault layer from GF_FAULT_VFS. */
void gf_faultvfs_from_environment(void);

__attribute__((constructor)) static void gf_faultvfs_load(void) { gf_faultvfs_from_environment(); }
