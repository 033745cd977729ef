"""Microsoft's WebView2 SDK as a test oracle: restored from NuGet with the ordinary client
into the build tree at test time, never committed, never shipped.

    sdk.py restore <packages dir>      restores the package (the CTest fixture)
    sdk.py path <packages dir>         prints the package folder, or reports a skip

A machine without `dotnet`, or where the restore fails, makes the oracle tests skip with
the reason (exit status 77), unless QV_REQUIRE_SDK_ORACLE=1 (set by CI): then they fail.
"""
import os
import shutil
import subprocess
import sys
from pathlib import Path

PACKAGE = "Microsoft.Web.WebView2"
VERSION = "1.0.3719.77"
SKIP = 77


def skip(reason):
    if os.environ.get("QV_REQUIRE_SDK_ORACLE") == "1":
        print(f"FAILED: the WebView2 SDK oracle cannot run here ({reason}); "
              "QV_REQUIRE_SDK_ORACLE=1 demands it", flush=True)
        sys.exit(1)
    print(f"SKIPPED: the WebView2 SDK oracle cannot run here: {reason}", flush=True)
    sys.exit(SKIP)


def package_folder(packages):
    return Path(packages) / PACKAGE.lower() / VERSION


def restore(packages):
    packages = Path(packages)
    if package_folder(packages).joinpath("build", "native", "include", "WebView2.h").is_file():
        print(f"{PACKAGE} {VERSION} already restored in {packages}")
        return 0
    dotnet = shutil.which("dotnet")
    if not dotnet:
        skip("no `dotnet` on this machine to restore the package from NuGet")
    project_dir = packages / "restore-project"
    project_dir.mkdir(parents=True, exist_ok=True)
    # A throwaway project whose only purpose is the package reference.
    (project_dir / "restore.csproj").write_text(
        '<Project Sdk="Microsoft.NET.Sdk">\n'
        "  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>\n"
        f'  <ItemGroup><PackageReference Include="{PACKAGE}" Version="{VERSION}" /></ItemGroup>\n'
        "</Project>\n", encoding="utf-8")
    env = dict(os.environ, DOTNET_CLI_TELEMETRY_OPTOUT="1", DOTNET_NOLOGO="1")
    result = subprocess.run([dotnet, "restore", str(project_dir / "restore.csproj"),
                             "--packages", str(packages)],
                            capture_output=True, text=True, env=env, timeout=600)
    print(result.stdout[-2000:], result.stderr[-2000:])
    if result.returncode != 0 or not package_folder(packages).is_dir():
        skip(f"`dotnet restore` of {PACKAGE} {VERSION} failed (exit {result.returncode})")
    print(f"restored {PACKAGE} {VERSION} into {packages}")
    return 0


def require(packages):
    """The restored package's folder; a skip (or failure) when it is not there."""
    folder = package_folder(packages)
    if not (folder / "build" / "native" / "include" / "WebView2.h").is_file():
        skip(f"{PACKAGE} {VERSION} was not restored into {packages} "
             "(see the webview2-sdk.restore test)")
    return folder


if __name__ == "__main__":
    command, packages = sys.argv[1], sys.argv[2]
    if command == "restore":
        sys.exit(restore(packages))
    print(require(packages))
