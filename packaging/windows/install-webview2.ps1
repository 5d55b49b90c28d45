# Installs Microsoft's Edge WebView2 runtime, which Keymoor shows the service through, for every
# user of the machine. Keymoor's installer runs this as the system when the machine has no
# runtime. Microsoft's bootstrapper is downloaded into Keymoor's own folder, which only
# administrators and the system may write, and is run only when its Authenticode signature is
# valid and Microsoft's: a file that anyone could have replaced, or that is not Microsoft's, is
# never started with the system's rights. Any failure leaves the machine as it was; Keymoor then
# names the missing runtime itself when it starts.
$ErrorActionPreference = 'Stop'
$setup = Join-Path $PSScriptRoot 'MicrosoftEdgeWebview2Setup.exe'
try {
  # curl.exe (part of Windows since 10 1803) uses the system's TLS settings; HTTPS only, also
  # after redirects.
  & (Join-Path $env:SystemRoot 'System32\curl.exe') -sSfL --proto '=https' --proto-redir '=https' `
    -o $setup 'https://go.microsoft.com/fwlink/p/?LinkId=2124703'
  if ($LASTEXITCODE -ne 0) { exit 1 }
  $signature = Get-AuthenticodeSignature -LiteralPath $setup
  $publisher = $signature.SignerCertificate.Subject
  if ($signature.Status -ne 'Valid' -or $publisher -notmatch '(^|, )O=Microsoft Corporation(,|$)') {
    exit 1
  }
  $run = Start-Process -FilePath $setup -ArgumentList '/silent', '/install' -Wait -PassThru
  exit $run.ExitCode
} finally {
  Remove-Item -LiteralPath $setup -Force -ErrorAction SilentlyContinue
}
