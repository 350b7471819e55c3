// xdrag-steps (xdrag with p95 and a per-step log; XDRAG_LOG=FILE writes "idx at_ms first_ms last_ms",
// at_ms on CLOCK_MONOTONIC) X Y DX DY STEPS [HOLDMS]: presses button 1 at (X,Y) (root coords), moves STEPS times by (DX,DY),
// each time timing the repaint: ms from the motion to the first damage (>=100 px^2) and to the last damage
// before 25 ms of quiet. Prints median/p90/max of both, then releases. Needs XTest + XDamage.
#include "xdamage-wait.h"
int main(int argc,char**argv){
  int x=atoi(argv[1]),y=atoi(argv[2]),dx=atoi(argv[3]),dy=atoi(argv[4]),n=atoi(argv[5]);
  d=XOpenDisplay(NULL);int er;XDamageQueryExtension(d,&ev,&er);
  XDamageCreate(d,DefaultRootWindow(d),XDamageReportRawRectangles);XSync(d,False);
  XTestFakeMotionEvent(d,-1,x,y,0);XSync(d,False);usleep(300000);
  XTestFakeButtonEvent(d,1,True,0);XSync(d,False);usleep(300000);drain();
  double*f=malloc(n*sizeof(double)),*l=malloc(n*sizeof(double));int k=0,miss=0;
  FILE*lg=getenv("XDRAG_LOG")?fopen(getenv("XDRAG_LOG"),"w"):NULL;
  for(int i=1;i<=n;i++){usleep(20000);drain();double t0=now();XTestFakeMotionEvent(d,-1,x+dx*i,y+dy*i,0);XSync(d,False);
    double a,b;if(wait_damage(t0+1000,&a,&b,25)){f[k]=a-t0;l[k]=b-t0;if(lg)fprintf(lg,"%d %.3f %.3f %.3f\n",i,t0,a-t0,b-t0);k++;}else{miss++;if(lg)fprintf(lg,"%d %.3f - -\n",i,t0);}}
  if(lg)fclose(lg);
  XTestFakeButtonEvent(d,1,False,0);XSync(d,False);
  qsort(f,k,sizeof(double),cmp);qsort(l,k,sizeof(double),cmp);
  if(k) printf("steps=%d repainted=%d first_ms median=%.2f p90=%.2f p95=%.2f max=%.2f | last_ms median=%.2f p90=%.2f p95=%.2f max=%.2f\n",n,k,f[k/2],f[(k*9)/10],f[(k*95)/100],f[k-1],l[k/2],l[(k*9)/10],l[(k*95)/100],l[k-1]);
  else printf("steps=%d repainted=0\n",n);
  return 0;}
